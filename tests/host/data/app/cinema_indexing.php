/* Part of the media center, which is not bundled yet. */
$cinema_indexing_loaded = 1;
