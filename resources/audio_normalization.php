/* Loudness of the catalogue's files (to come). */

class AudioNormalization {
  public $levels = [];
}

$audio_normalization = new AudioNormalization();
