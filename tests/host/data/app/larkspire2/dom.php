/* Part of the page builder of the media center, which is not bundled yet. */
$larkspire_dom_loaded = 1;
