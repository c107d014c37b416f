/* Zoom, screen mode and theme (to come with the page). */

class DisplaySettings {
  public $screen_mode = 'single';
}

$display_settings = new DisplaySettings();
