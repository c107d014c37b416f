/* Run after the 14 files with the test's clip folder answering the picker: a loud and a quiet tone and a
   clip without audio. Indexing is followed by measuring: each item's levels are stored, the silent one
   is marked (its peak lies above its mean); the volume chosen brings the loud and the quiet tone to the target (the quiet one cannot be
   raised past 100); a bad target or an unknown item is refused and changes nothing. The player's
   videos get their loudness volume scaled by the player's volume (a stand-in player here).
expect:
indexed 3
measured 2 without audio 1
loud.mkv measured -9 1 18
no audio.mkv none  100
quiet.mkv measured -29 1 100
target -30
loud 9 at target 1 quiet at target 1 silent 100
error the target is not a number
error the target lies outside -60 to 0 dB
target -30
error no such item
loud.mkv 7 scaled 1
no audio.mkv 80 scaled 1
quiet.mkv scaled 1
*/
class StandInTab {
  public $name = '';

  public function __construct($name) {
    $this->name = $name;
  }

  public $expected = 0;

  public function set_volume($volume) {
    $shown = $this->name;
    /* The quiet tone's volume depends on its exact level; the others are fixed. */
    if ($object->strings->compare($this->name, 'quiet.mkv') == 1) {
      $shown = $shown . ' ' . $volume;
    }
    if ($object->strings->compare($this->name, 'quiet.mkv') == (-1)) {
      $shown = $shown . ' ' . $volume;
    }
    $object->log($shown . ' scaled ' . ($volume == $this->expected));
  }
}

class StandInPlayer {
  public $tabs = [];
  public $paths = [];
  public $volume = 80;
}

$live_indexing->choose_folder(function($path) {
  $cinema_indexing->index(function($summary) {
    $object->log('indexed ' . $summary['count']);
    $audio_normalization->measure(0, function($measured) {
      $object->log('measured ' . $measured['measured'] . ' without audio ' . $measured['without_audio']);
      $db = $data->fetch('cinema');
      $ids = $object->create();
      foreach ($db->get_rows('SELECT id, path, audio_level, max_audio_level, audio_state FROM items ORDER BY path') as $row) {
        $name = $files->remove_path_component($row['path'])['last_component'];
        $object->set_dict_value($ids, $name, $row['id']);
        $levels = '';
        if ($object->strings->compare('' . $row['audio_state'], 'measured') == 0) {
          $levels = $math->round_number($row['audio_level']) . ' ' . ($row['max_audio_level'] > $row['audio_level']);
        }
        $object->log($name . ' ' . $row['audio_state'] . ' ' . $levels . ' ' . $audio_normalization->volume_for($row['id']));
      }
      $ask = function($message) {
        return $base_instance->receive_messages($message);
      };
      $object->log('target ' . $ask(['type' => 'set_loudness_target', 'target' => '-30'])['target']);
      $volume = function($name) {
        return $ask(['type' => 'loudness', 'item' => $object->get_dict_value($ids, $name)])['volume'];
      };
      /* Played at that volume, the item's level lies within half a decibel of the target: its amplitude
         times the volume's is the target's. */
      $at_target = function($name) {
        $reply = $ask(['type' => 'loudness', 'item' => $object->get_dict_value($ids, $name)]);
        $ratio = ($math->pow(10, ($reply['audio_level'] - $reply['target']) / 20) * $reply['volume']) / 100;
        return ($ratio > (944 / 1000)) && ($ratio < (1059 / 1000));
      };
      $object->log('loud ' . $volume('loud.mkv') . ' at target ' . $at_target('loud.mkv') . ' quiet at target ' . $at_target('quiet.mkv') . ' silent ' . $volume('no audio.mkv'));
      foreach (['loud', '5'] as $bad) {
        $reply = $ask(['type' => 'set_loudness_target', 'target' => $bad]);
        $object->log($reply['type'] . ' ' . $reply['error']);
      }
      $object->log('target ' . $audio_normalization->target());
      $reply = $ask(['type' => 'loudness', 'item' => 'nothing.mkv']);
      $object->log($reply['type'] . ' ' . $reply['error']);
      $player = new StandInPlayer();
      foreach ($db->get_rows('SELECT path FROM items ORDER BY path') as $row) {
        $tab = new StandInTab($files->remove_path_component($row['path'])['last_component']);
        $tab->expected = $math->round_number((80 * $audio_normalization->volume_for($row['path'])) / 100);
        $player->tabs[] = $tab;
        $player->paths[] = $row['path'];
      }
      $audio_normalization->apply_to_player();
    });
  });
});
