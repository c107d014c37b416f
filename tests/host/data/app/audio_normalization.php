/* Part of the media center, which is not bundled yet. */
$audio_normalization_loaded = 1;
