/* HTML elements with attributes and children, and the texts inside them. Names and values are kept as
   they were set and escaped only when rendered, so whatever comes from data shows as text. Attributes
   are kept as two parallel lists rather than a map: names such as "length" or "parent" are taken by every
   map object. */

class HtmlText {
  public $node_kind = 'text';
  public $value = '';

  public function __construct($value) {
    $this->value = '' . $value;
  }

  public function text_content() {
    return $this->value;
  }

  public function render() {
    return $html_escape->text($this->value);
  }

  public function render_into($parts) {
    $parts[] = $html_escape->text($this->value);
    return $parts;
  }
}

/* Markup written by the program itself (never data): rendered as it is. */
class HtmlRaw {
  public $node_kind = 'raw';
  public $markup = '';

  public function __construct($markup) {
    $this->markup = '' . $markup;
  }

  public function text_content() {
    return '';
  }

  public function render() {
    return $this->markup;
  }

  public function render_into($parts) {
    $parts[] = $this->markup;
    return $parts;
  }
}

class HtmlElement {
  public $node_kind = 'element';
  public $tag = '';
  /* "fragment", "void", "raw" or "normal": how the element renders its content. */
  public $content_kind = 'fragment';
  public $attribute_names = [];
  public $attribute_values = [];
  public $children = [];

  /* An element with the empty tag is a fragment: it renders its children only. A tag that is not a plain
     name becomes "span". */
  public function __construct($tag) {
    $given = '' . $tag;
    if ($given == '') {
      return $this;
    }
    $name = $html_escape->name($given);
    if ($name == '') {
      $name = 'span';
    }
    $this->tag = $name;
    $this->content_kind = $html_escape->tag_kind($name);
    return $this;
  }

  /* Sets (or replaces) an attribute; a name that is not a plain name is ignored, and a link attribute
     that would run code is set empty. Returns the element, so calls chain. */
  public function set_attribute($name, $value) {
    $key = $html_escape->name($name);
    if ($key == '') {
      return $this;
    }
    $text = '' . $value;
    if ($html_escape->is_link_attribute($key)) {
      $text = $html_escape->url($text);
    }
    $index = $this->attribute_index($key);
    if ($index < 0) {
      $this->attribute_names[] = $key;
      $this->attribute_values[] = $text;
    } else {
      $this->attribute_values[$index] = $text;
    }
    return $this;
  }

  /* Sets every member of a map as an attribute, in key order. */
  public function set_attributes($attributes) {
    foreach ($attributes as $name => $value) {
      $this->set_attribute($name, $value);
    }
    return $this;
  }

  /* The attribute's value, or the text NULL when it is not set. */
  public function get_attribute($name) {
    $index = $this->attribute_index($html_escape->name($name));
    if ($index < 0) {
      return 'NULL';
    }
    return $this->attribute_values[$index];
  }

  public function has_attribute($name) {
    return $this->attribute_index($html_escape->name($name)) >= 0;
  }

  public function remove_attribute($name) {
    $index = $this->attribute_index($html_escape->name($name));
    if ($index >= 0) {
      $object->splice($this->attribute_names, $index, 1);
      $object->splice($this->attribute_values, $index, 1);
    }
    return $this;
  }

  /* The element's classes, in the order of its class attribute. */
  public function class_list() {
    if (!$this->has_attribute('class')) {
      return [];
    }
    return $preg_split->split_no_empty('\s+', $this->get_attribute('class'));
  }

  public function has_class($name) {
    foreach ($this->class_list() as $present) {
      if ($object->strings->compare($present, $name) == 0) {
        return 1;
      }
    }
    return 0;
  }

  public function add_class($name) {
    if ($this->attribute_index('class') < 0) {
      return $this->set_attribute('class', $name);
    }
    if ($this->has_class($name)) {
      return $this;
    }
    $classes = $this->class_list();
    $classes[] = '' . $name;
    return $this->set_attribute('class', $object->strings->join($classes, ' '));
  }

  public function remove_class($name) {
    $kept = [];
    foreach ($this->class_list() as $present) {
      if ($object->strings->compare($present, $name) != 0) {
        $kept[] = $present;
      }
    }
    return $this->set_attribute('class', $object->strings->join($kept, ' '));
  }

  /* Sets one declaration of the style attribute, keeping the others. */
  public function set_style($property, $value) {
    $rule = new StyleRule('');
    if ($this->has_attribute('style')) {
      $rule = $css_parser->parse_declarations($this->get_attribute('style'));
    }
    $rule->set($property, $value);
    return $this->set_attribute('style', $rule->render_declarations());
  }

  /* Appends a child: an element, a text node, raw markup, or any other value as text. */
  public function append($child) {
    if ($object->item_is_object($child)) {
      $this->children[] = $child;
    } else {
      $this->children[] = new HtmlText($child);
    }
    return $this;
  }

  public function append_text($text) {
    $this->children[] = new HtmlText($text);
    return $this;
  }

  /* Markup written by the program, rendered unescaped: never pass data here. */
  public function append_raw($markup) {
    $this->children[] = new HtmlRaw($markup);
    return $this;
  }

  /* Replaces the children with one text. */
  public function set_text($text) {
    $this->children = [];
    return $this->append_text($text);
  }

  /* Makes an element, appends it and returns it (not this element), for building downwards. */
  public function add_element($tag) {
    $child = new HtmlElement($tag);
    $this->children[] = $child;
    return $child;
  }

  public function empty_children() {
    $this->children = [];
    return $this;
  }

  /* The texts inside the element, joined. */
  public function text_content() {
    $parts = [];
    foreach ($this->children as $child) {
      $parts[] = $child->text_content();
    }
    return $object->strings->join($parts, '');
  }

  public function render() {
    $parts = [];
    $this->render_into($parts);
    return $object->strings->join($parts, '');
  }

  /* Adds the element's markup to a list of parts; the caller joins the list once. */
  public function render_into($parts) {
    $kind = $this->content_kind;
    if ($kind == 'fragment') {
      return $this->render_children_into($parts);
    }
    $parts[] = '<' . $this->tag;
    $count = $this->attribute_names->length;
    for ($index = 0; $index < $count; $index++) {
      $parts[] = ' ' . $this->attribute_names[$index] . '="' . $html_escape->attribute($this->attribute_values[$index]) . '"';
    }
    $parts[] = '>';
    if ($kind == 'void') {
      return $parts;
    }
    if ($kind == 'raw') {
      foreach ($this->children as $child) {
        $parts[] = $html_escape->raw_text($child->text_content());
      }
    } else {
      $this->render_children_into($parts);
    }
    $parts[] = '</' . $this->tag . '>';
    return $parts;
  }

  private function render_children_into($parts) {
    foreach ($this->children as $child) {
      $child->render_into($parts);
    }
    return $parts;
  }

  private function attribute_index($name) {
    $count = $this->attribute_names->length;
    for ($index = 0; $index < $count; $index++) {
      if ($object->strings->compare($this->attribute_names[$index], $name) == 0) {
        return $index;
      }
    }
    return -1;
  }
}
