/* Part of the media center, which is not bundled yet. */
$tv_loaded = 1;
