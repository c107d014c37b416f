/* Part of the page builder of the media center, which is not bundled yet. */
$larkspire_style_manager_loaded = 1;
