/* Part of the media center, which is not bundled yet. */
$live_indexing_loaded = 1;
