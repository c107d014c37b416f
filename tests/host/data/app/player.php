/* Part of the media center, which is not bundled yet. */
$player_loaded = 1;
