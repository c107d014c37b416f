/* Reading CSS text, such as the theme rules kept in the settings, into a style sheet. Plain rules only:
   comments are dropped, and at-rules and nested blocks are skipped whole. */

class CssParser {
  /* A StyleManager with the rules of the text in order; a selector seen twice gets one rule. */
  public function parse($css) {
    $strings = $object->strings;
    $sheet = new StyleManager();
    foreach ($strings->split($this->without_comments($css), '}') as $chunk) {
      $open = $strings->strpos($chunk, '{');
      if ($open >= 0) {
        $selector = $strings->trim($strings->substr($chunk, 0, $open));
        $body = $strings->substr($chunk, $open + 1);
        if ($strings->strpos($selector, '@') < 0 && $strings->strpos($body, '{') < 0 && $strings->strlen($selector) > 0) {
          $this->add_declarations($sheet->rule($selector), $body);
        }
      }
    }
    return $sheet;
  }

  /* A StyleRule without selector holding "name:value;..." declarations, as in a style attribute. */
  public function parse_declarations($text) {
    $rule = new StyleRule('');
    $this->add_declarations($rule, $this->without_comments($text));
    return $rule;
  }

  private function add_declarations($rule, $body) {
    $strings = $object->strings;
    $declarations = $strings->split($body, ';');
    foreach ($declarations as $declaration) {
      $colon = $strings->strpos($declaration, ':');
      if ($colon > 0) {
        $rule->set($strings->substr($declaration, 0, $colon), $strings->substr($declaration, $colon + 1));
      }
    }
    return $rule;
  }

  /* The text without its comments; an unclosed comment runs to the end. */
  public function without_comments($css) {
    $strings = $object->strings;
    $opener = '/' . '*';
    $closer = '*' . '/';
    $rest = '' . $css;
    $parts = [];
    $start = $strings->strpos($rest, $opener);
    while ($start >= 0) {
      $parts[] = $strings->substr($rest, 0, $start);
      $rest = $strings->substr($rest, $start + 2);
      $end = $strings->strpos($rest, $closer);
      if ($end < 0) {
        $rest = '';
      } else {
        $rest = $strings->substr($rest, $end + 2);
      }
      $start = $strings->strpos($rest, $opener);
    }
    $parts[] = $rest;
    return $strings->join($parts, '');
  }
}

$css_parser = new CssParser();
