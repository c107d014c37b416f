/* Part of the page builder of the media center, which is not bundled yet. */
$larkspire_css_parser_loaded = 1;
