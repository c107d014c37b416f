/* Part of the page builder of the media center, which is not bundled yet. */
$larkspire_preg_split_loaded = 1;
