/* The file search over a folder of media (made by the test): each search starts from the callback of
the one before, so the lines come in a fixed order. At the end a second search in slot A replaces the
first without stopping it, and "stop_search" stops only the second. */
$search = $files->search;
$noArguments = [];
$names = function($items) {
  $line = '';
  foreach ($items as $item) {
    $values = $item->get_values(['DisplayName']);
    $line = $line . $values['kMDItemDisplayName'] . '|';
  }
  $object->log($line);
};
$search->new_search('kMDItemFSName LIKE %@', ['*'], [$dir], function($all) {
  $names($all);
  $object->log($search->get_results('kMDItemFSName == %@', ['zzz'], $all));
  $mp4 = $search->get_results('kMDItemDisplayName ENDSWITH[c] %@', ['.MP4'], $all);
  $object->log($mp4['indicies']);
  $names($mp4['results']);
  $search->new_search('kMDItemContentTypeTree == %@', ['public.audiovisual-content'], [$dir], function($media) {
    foreach ($media as $item) {
      $object->log($item->get_values(['DisplayName', 'PixelWidth', 'kMDItemPixelHeight', 'Codecs', 'MediaTypes', 'NoSuchName']));
    }
    $search->new_search('kMDItemDurationSeconds BETWEEN {1.9, 2.1}', $noArguments, [$dir], function($two) {
      $names($two);
      $object->log($two[0]->get_values(['DurationSeconds', 'AudioChannelCount', 'AudioSampleRate', 'ContentType', 'Kind']));
      $search->new_search('kMDItemContentCreationDate BETWEEN %@ AND kMDItemTitle == %@', [['date' => ['2024-03-09', '2024-03-11']], 'A title'], [$dir], function($dated) {
        $names($dated);
        $search->new_search('kMDItemFSName LIKE %@', ['*'], [$dir . '/missing', 'relative/path'], function($none) {
          $object->log($none);
          $search->new_search('kMDItemFSName ==', $noArguments, [$dir], function($malformed) {
            $object->log($malformed);
            $a = 0;
            $b = 0;
            $doneA = 0;
            $doneB = 0;
            $search->new_search('kMDItemFSName ENDSWITH %@', ['.txt'], [$dir], function($texts) {
              $a = $texts;
              $doneA = 1;
            });
            $search->new_search_b('kMDItemContentType == %@', ['public.folder'], [$dir], function($folders) {
              $b = $folders;
              $doneB = 1;
            });
            while ($doneA == 0 || $doneB == 0) {
              $spin = 1;
            }
            $names($a);
            $names($b);
            $search->new_search('kMDItemFSName == %@', ['notes.txt'], [$dir], function($first) {
              $names($first);
            });
            $search->new_search('TRUEPREDICATE', $noArguments, [$dir], function($never) {
              $object->log('a stopped search called back');
            });
            $search->stop_search();
          });
        });
      });
    });
  });
});
