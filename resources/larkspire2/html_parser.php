/* Escaping for HTML, and a small parser that turns an HTML fragment into elements and texts. Texts are
   escaped when an element renders, never when it is built, so what a script reads back is what it set. */

class HtmlEscape {
  public $apostrophe = '';
  public $apostrophe_entity = '';
  /* What rendering does with an element's content, by tag: "void" (none, no closing tag), "raw" (text
     not read for entities); any other tag is "normal". */
  public $tag_kinds = [];
  public $link_attributes = [];
  /* Names already checked, each with its lower-case form or "!" when it is not a name. Read and written
     with get_dict_value and set_dict_value, so names such as "length" are plain keys. */
  public $checked_names = [];
  public $checked_count = 0;

  public function __construct() {
    /* A text literal can hold neither an apostrophe nor a hash sign, so both come from built-ins. */
    $this->apostrophe = $object->strings->apos();
    $this->apostrophe_entity = '&' . $object->from_base('Iw==') . '39;';
    $this->tag_kinds = $object->create();
    foreach (['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr'] as $tag) {
      $object->set_dict_value($this->tag_kinds, $tag, 'void');
    }
    $object->set_dict_value($this->tag_kinds, 'script', 'raw');
    $object->set_dict_value($this->tag_kinds, 'style', 'raw');
    $this->link_attributes = $object->create();
    foreach (['href', 'src', 'action', 'formaction', 'xlink:href', 'poster', 'data'] as $name) {
      $object->set_dict_value($this->link_attributes, $name, 1);
    }
    $this->checked_names = $object->create();
  }

  /* Text between tags: the three characters that could open markup or an entity. */
  public function text($value) {
    $strings = $object->strings;
    $text = '' . $value;
    if ($strings->index_of_character_set('&<>', $text)['length_value'] == 0) {
      return $text;
    }
    $escaped = $strings->str_replace('&', '&amp;', $text);
    $escaped = $strings->str_replace('<', '&lt;', $escaped);
    return $strings->str_replace('>', '&gt;', $escaped);
  }

  /* An attribute value, quoted either way. */
  public function attribute($value) {
    $strings = $object->strings;
    $text = '' . $value;
    if ($strings->index_of_character_set('&<>"' . $this->apostrophe, $text)['length_value'] == 0) {
      return $text;
    }
    $escaped = $this->text($text);
    $escaped = $strings->str_replace('"', '&quot;', $escaped);
    return $strings->str_replace($this->apostrophe, $this->apostrophe_entity, $escaped);
  }

  /* The entities that escaping writes (and the named apostrophe) back to their characters. */
  public function decode($value) {
    $strings = $object->strings;
    $text = '' . $value;
    if ($strings->strpos($text, '&') < 0) {
      return $text;
    }
    $decoded = $strings->str_replace('&lt;', '<', $text);
    $decoded = $strings->str_replace('&gt;', '>', $decoded);
    $decoded = $strings->str_replace('&quot;', '"', $decoded);
    $decoded = $strings->str_replace($this->apostrophe_entity, $this->apostrophe, $decoded);
    $decoded = $strings->str_replace('&apos;', $this->apostrophe, $decoded);
    return $strings->str_replace('&amp;', '&', $decoded);
  }

  /* Inside script and style elements entities are not read, so only a closing tag must not appear. */
  public function raw_text($value) {
    return $object->strings->str_replace('</', '<\/', '' . $value);
  }

  /* A tag or attribute name in lower case, or the empty text when it is not a plain name. */
  public function name($value) {
    $text = '' . $value;
    $known = $object->get_dict_value($this->checked_names, $text);
    if ($known != NULL) {
      if ($known == '!') {
        return '';
      }
      return $known;
    }
    $lowered = $object->strings->lower($text);
    $result = '';
    if ($preg_split->test('^[a-z_:][a-z0-9_:.-]*$', $lowered)) {
      $result = $lowered;
    }
    /* Names come mostly from the program; a bound keeps names read from documents from growing it. */
    if ($this->checked_count < 512) {
      $this->checked_count++;
      if ($result == '') {
        $object->set_dict_value($this->checked_names, $text, '!');
      } else {
        $object->set_dict_value($this->checked_names, $text, $result);
      }
    }
    return $result;
  }

  /* "void", "raw" or "normal" for a lower-case tag name. */
  public function tag_kind($tag) {
    $kind = $object->get_dict_value($this->tag_kinds, $tag);
    if ($kind == NULL) {
      return 'normal';
    }
    return $kind;
  }

  /* 1 for attributes that hold links (checked by "url"). */
  public function is_link_attribute($name) {
    return $object->get_dict_value($this->link_attributes, $name) == 1;
  }

  /* A link that would run code when followed becomes empty; other links are kept. */
  public function url($value) {
    $text = '' . $value;
    if ($preg_split->test('^[\s\x00-\x1f]*(javascript|vbscript)\s*:', $text)) {
      return '';
    }
    return $text;
  }
}

class HtmlParser {
  /* 1 when elements of this tag have no content and no closing tag. */
  public function is_void($tag) {
    return $object->strings->compare($html_escape->tag_kind($tag), 'void') == 0;
  }

  /* The nodes of a fragment, in order: elements (with their children) and texts. A closing tag closes the
     nearest open element of its name and those inside it; one that matches nothing is ignored; elements
     still open at the end close there. Comments and declarations are dropped. */
  public function parse($html) {
    $strings = $object->strings;
    $apostrophe = $strings->apos();
    $source = '' . $html;
    $root = new HtmlElement('');
    $open = [$root];
    /* A tag opens with a letter, "/" or "!" right after "<"; any other "<" is text. */
    $tag_pattern = '<[a-z/!]([^' . $apostrophe . '">]|"[^"]*"|' . $apostrophe . '[^' . $apostrophe . ']*' . $apostrophe . ')*>';
    $start = 0;
    foreach ($object->regex->reg_match($tag_pattern, $source) as $tag) {
      $position = $tag['position'];
      $this->add_text($open[$open->length - 1], $strings->substr($source, $start, $position - $start));
      $start = $position + $tag['length_value'];
      $markup = $tag['value'];
      if ($strings->strpos($markup, '</') == 0) {
        $this->close_element($open, $html_escape->name($strings->trim($strings->substr($markup, 2, $strings->strlen($markup) - 3))));
      } else if ($strings->strpos($markup, '<!') != 0) {
        $element = $this->open_element($markup);
        $open[$open->length - 1]->append($element);
        if (!$this->is_void($element->tag) && $strings->strpos($markup, '/>') < 0) {
          $open[] = $element;
        }
      }
    }
    $this->add_text($open[$open->length - 1], $strings->substr($source, $start));
    return $root->children;
  }

  private function add_text($element, $text) {
    if ($object->strings->strlen($text) > 0) {
      $element->append_text($html_escape->decode($text));
    }
  }

  private function close_element($open, $tag) {
    $index = $open->length - 1;
    while ($index > 0) {
      if ($object->strings->compare($open[$index]->tag, $tag) == 0) {
        while ($open->length > $index) {
          $object->array_shift($open);
        }
        return 1;
      }
      $index--;
    }
    return 0;
  }

  private function open_element($markup) {
    $strings = $object->strings;
    $apostrophe = $strings->apos();
    $inner = $strings->substr($markup, 1, $strings->strlen($markup) - 2);
    $names = $preg_split->matches('^[a-z][a-z0-9-]*', $inner);
    $tag = 'span';
    if ($names->length > 0) {
      $tag = $names[0];
    }
    $element = new HtmlElement($tag);
    $rest = $strings->substr($inner, $strings->strlen($tag));
    $value_pattern = '("[^"]*"|' . $apostrophe . '[^' . $apostrophe . ']*' . $apostrophe . '|[^\s"' . $apostrophe . '=<>`/]+)';
    foreach ($preg_split->matches('[a-z_:][a-z0-9_:.-]*(\s*=\s*' . $value_pattern . ')?', $rest) as $attribute) {
      $equals = $strings->strpos($attribute, '=');
      if ($equals < 0) {
        $element->set_attribute($attribute, '');
      } else {
        $value = $strings->trim($strings->substr($attribute, $equals + 1));
        $first = $strings->substr($value, 0, 1);
        if ($strings->compare($first, '"') == 0 || $strings->compare($first, $apostrophe) == 0) {
          $value = $strings->substr($value, 1, $strings->strlen($value) - 2);
        }
        $element->set_attribute($strings->trim($strings->substr($attribute, 0, $equals)), $html_escape->decode($value));
      }
    }
    return $element;
  }
}

$html_escape = new HtmlEscape();
$html_parser = new HtmlParser();
