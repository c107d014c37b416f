/* Splitting texts by regular expressions (ICU syntax). The native matcher is always case-insensitive and
   reports whole matches only, so pieces are cut between the positions of the non-empty matches. */

class PregSplit {
  /* Every piece of the text between matches of the pattern, empty pieces included. */
  public function split($pattern, $text) {
    return $this->split_limit($pattern, $text, 0, 0);
  }

  /* The pieces that are not empty. */
  public function split_no_empty($pattern, $text) {
    return $this->split_limit($pattern, $text, 0, 1);
  }

  /* At most limit pieces when limit is above 0 (the last one keeps the rest of the text); skip_empty set
     leaves out empty pieces. An invalid pattern or one that matches nowhere gives the whole text. */
  public function split_limit($pattern, $text, $limit, $skip_empty) {
    $strings = $object->strings;
    $subject = '' . $text;
    $matches = $object->regex->reg_match($pattern, $subject);
    $pieces = [];
    $start = 0;
    foreach ($matches as $match) {
      $length = $match['length_value'];
      $position = $match['position'];
      if ($length > 0 && $position >= $start) {
        if ($limit <= 0 || ($pieces->length + 1) < $limit) {
          $piece = $strings->substr($subject, $start, $position - $start);
          $this->add_piece($pieces, $piece, $skip_empty);
          $start = $position + $length;
        }
      }
    }
    $this->add_piece($pieces, $strings->substr($subject, $start), $skip_empty);
    return $pieces;
  }

  /* The whole matches of the pattern in the text, in order. */
  public function matches($pattern, $text) {
    $found = [];
    foreach ($object->regex->reg_match($pattern, '' . $text) as $match) {
      $found[] = $match['value'];
    }
    return $found;
  }

  /* 1 when the pattern matches somewhere in the text (case-insensitive, like the splitting). */
  public function test($pattern, $text) {
    $matches = $object->regex->reg_match($pattern, '' . $text);
    return $matches->length > 0;
  }

  private function add_piece($pieces, $piece, $skip_empty) {
    if ($skip_empty && $object->strings->strlen($piece) == 0) {
      return $pieces;
    }
    $pieces[] = $piece;
    return $pieces;
  }
}

$preg_split = new PregSplit();
