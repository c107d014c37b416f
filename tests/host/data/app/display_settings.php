/* Part of the media center, which is not bundled yet. */
$display_settings_loaded = 1;
