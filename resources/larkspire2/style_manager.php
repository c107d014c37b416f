/* Building CSS: rules of declarations, and a style sheet of rules rendered to CSS text. Declarations are
   kept as two parallel lists in the order they were first set (a map would take "length" for itself).
   Names and values are cleaned when set, so a value from data cannot end its declaration or its rule. */

class StyleRule {
  public $selector = '';
  public $property_names = [];
  public $property_values = [];

  public function __construct($selector) {
    $this->selector = $this->clean_selector($selector);
  }

  /* Sets (or replaces) a declaration and returns the rule, so calls chain. An empty value removes it; a
     name that is not a property name is ignored. */
  public function set($property, $value) {
    $name = $this->clean_name($property);
    if ($object->strings->strlen($name) == 0) {
      return $this;
    }
    $text = $this->clean_value($value);
    if ($object->strings->strlen($text) == 0) {
      return $this->remove($name);
    }
    $index = $this->property_index($name);
    if ($index < 0) {
      $this->property_names[] = $name;
      $this->property_values[] = $text;
    } else {
      $this->property_values[$index] = $text;
    }
    return $this;
  }

  /* The declaration's value, or the text NULL when it is not set. */
  public function get($property) {
    $index = $this->property_index($this->clean_name($property));
    if ($index < 0) {
      return 'NULL';
    }
    return $this->property_values[$index];
  }

  public function remove($property) {
    $index = $this->property_index($this->clean_name($property));
    if ($index >= 0) {
      $object->splice($this->property_names, $index, 1);
      $object->splice($this->property_values, $index, 1);
    }
    return $this;
  }

  public function declaration_count() {
    return $this->property_names->length;
  }

  /* "name:value;name:value", as a style attribute holds it. */
  public function render_declarations() {
    $parts = [];
    $count = $this->property_names->length;
    for ($index = 0; $index < $count; $index++) {
      $parts[] = $this->property_names[$index] . ':' . $this->property_values[$index];
    }
    return $object->strings->join($parts, ';');
  }

  /* "selector{name:value;...}"; a rule without declarations renders as the empty text. */
  public function render() {
    if ($this->property_names->length == 0) {
      return '';
    }
    return $this->selector . '{' . $this->render_declarations() . '}';
  }

  private function property_index($name) {
    $count = $this->property_names->length;
    for ($index = 0; $index < $count; $index++) {
      if ($object->strings->compare($this->property_names[$index], $name) == 0) {
        return $index;
      }
    }
    return -1;
  }

  private function clean_name($property) {
    $name = $object->strings->lower($object->strings->trim('' . $property));
    if ($preg_split->test('^-{0,2}[a-z][a-z0-9-]*$', $name)) {
      return $name;
    }
    return '';
  }

  /* Characters that would end the declaration, the rule or the style element, and comment marks, go. */
  private function clean_value($value) {
    $stops = $this->stops();
    $stops[] = '>';
    return $object->strings->trim($this->strip('' . $value, $stops));
  }

  /* A selector may hold ">" (a child combinator). */
  private function clean_selector($selector) {
    return $object->strings->trim($this->strip('' . $selector, $this->stops()));
  }

  /* Built item by item: a text holding ";" does not parse inside a list literal. */
  private function stops() {
    $stops = ['{', '}', '<', '/' . '*', '*' . '/'];
    $stops[] = ';';
    return $stops;
  }

  private function strip($text, $characters) {
    $stripped = $text;
    foreach ($characters as $character) {
      $stripped = $object->strings->str_replace($character, '', $stripped);
    }
    return $stripped;
  }
}

class StyleManager {
  public $rules = [];

  /* The rule of a selector, made and added at the end when there is none yet. */
  public function rule($selector) {
    $found = $this->find_rule($selector);
    if ($object->item_is_object($found)) {
      return $found;
    }
    $made = new StyleRule($selector);
    $this->rules[] = $made;
    return $made;
  }

  /* The rule of a selector, or the text NULL. */
  public function find_rule($selector) {
    $wanted = new StyleRule($selector);
    foreach ($this->rules as $present) {
      if ($object->strings->compare($present->selector, $wanted->selector) == 0) {
        return $present;
      }
    }
    return 'NULL';
  }

  /* Sets one declaration of a selector's rule; returns the sheet. */
  public function set($selector, $property, $value) {
    $this->rule($selector)->set($property, $value);
    return $this;
  }

  public function remove_rule($selector) {
    $wanted = new StyleRule($selector);
    $kept = [];
    foreach ($this->rules as $present) {
      if ($object->strings->compare($present->selector, $wanted->selector) != 0) {
        $kept[] = $present;
      }
    }
    $this->rules = $kept;
    return $this;
  }

  /* Adds the rules of another sheet; a selector present in both takes the other sheet's values. */
  public function merge($other) {
    foreach ($other->rules as $incoming) {
      $target = $this->rule($incoming->selector);
      $count = $incoming->property_names->length;
      for ($index = 0; $index < $count; $index++) {
        $target->set($incoming->property_names[$index], $incoming->property_values[$index]);
      }
    }
    return $this;
  }

  /* The sheet as CSS text, one rule a line; empty rules are left out. */
  public function render() {
    $parts = [];
    foreach ($this->rules as $present) {
      $text = $present->render();
      if ($object->strings->strlen($text) > 0) {
        $parts[] = $text;
      }
    }
    return $object->strings->join($parts, $object->from_base('Cg=='));
  }

  /* A style element holding the sheet. */
  public function style_element() {
    $element = new HtmlElement('style');
    return $element->append_text($this->render());
  }
}
