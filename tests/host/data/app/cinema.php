/* Part of the media center, which is not bundled yet. */
$cinema_loaded = 1;
