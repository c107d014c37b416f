/* A document of HTML nodes: built from elements or read from markup, searched by id, tag and class, and
   rendered to HTML text in one join. */

class Dom {
  public $root_element = NULL;

  public function __construct() {
    $this->root_element = new HtmlElement('');
  }

  /* The fragment that holds the document's top-level nodes. */
  public function root() {
    return $this->root_element;
  }

  /* An element with attributes (a map, in key order) and content: a list of nodes or texts, one node, or
     one text. It is not added to the document. */
  public function element($tag, $attributes, $content) {
    $made = new HtmlElement($tag);
    if ($object->item_is_object($attributes)) {
      $made->set_attributes($attributes);
    }
    if ($object->item_is_array($content)) {
      foreach ($content as $child) {
        $made->append($child);
      }
    } else if ($object->isset($content)) {
      $made->append($content);
    }
    return $made;
  }

  public function text($value) {
    return new HtmlText($value);
  }

  /* Adds a node at the top level; returns the document. */
  public function append($node) {
    $this->root_element->append($node);
    return $this;
  }

  /* Replaces the document with the nodes of an HTML fragment. */
  public function load_html($html) {
    $this->root_element = new HtmlElement('');
    foreach ($html_parser->parse($html) as $node) {
      $this->root_element->append($node);
    }
    return $this;
  }

  /* The first element whose id is the given one, or the text NULL. */
  public function element_by_id($id) {
    $found = [];
    $this->collect($this->root_element, 'id', '' . $id, $found, 1);
    if ($found->length == 0) {
      return 'NULL';
    }
    return $found[0];
  }

  /* Every element of a tag, in document order. */
  public function elements_by_tag($tag) {
    $found = [];
    $this->collect($this->root_element, 'tag', $object->strings->lower('' . $tag), $found, 0);
    return $found;
  }

  /* Every element that has the class, in document order. */
  public function elements_by_class($name) {
    $found = [];
    $this->collect($this->root_element, 'class', '' . $name, $found, 0);
    return $found;
  }

  public function text_content() {
    return $this->root_element->text_content();
  }

  public function render() {
    return $this->root_element->render();
  }

  /* Walks the elements below a node depth first; first_only stops at the first match. */
  private function collect($node, $kind, $wanted, $found, $first_only) {
    foreach ($node->children as $child) {
      if ($first_only && $found->length > 0) {
        return $found;
      }
      if ($object->strings->compare($child->node_kind, 'element') == 0) {
        if ($this->matches($child, $kind, $wanted)) {
          $found[] = $child;
        }
        $this->collect($child, $kind, $wanted, $found, $first_only);
      }
    }
    return $found;
  }

  private function matches($element, $kind, $wanted) {
    $strings = $object->strings;
    if ($strings->compare($kind, 'tag') == 0) {
      return $strings->compare($element->tag, $wanted) == 0;
    }
    if ($strings->compare($kind, 'class') == 0) {
      return $element->has_class($wanted);
    }
    if ($element->has_attribute('id')) {
      return $strings->compare($element->get_attribute('id'), $wanted) == 0;
    }
    return 0;
  }
}
