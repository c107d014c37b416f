/* Elements nest to any depth and render in order; void elements have no content and no closing tag;
   a fragment renders only its children; attributes keep the order they were first set in.
expect:
<ul class="grid"><li><b>One</b> <i>1:30</i></li><li><b>Two</b> <i>2:00</i></li></ul>
<div id="a" class="x" title="2"><br><input type="text" value="v"><hr></div>
<p>first</p><p>second</p>
<div class="b c"></div>
<div class="c"></div>
1
0
1
<p>new</p>
one two
<div><div><div><div><div><div><div><div><div><div>deep</div></div></div></div></div></div></div></div></div></div>
<p>3 items</p>
<meter length="3" parent="p" is_array="x" title="b"></meter>
3|p
<b></b>
*/
$list = new HtmlElement('ul');
$list->add_class('grid');
foreach ([['One', '1:30'], ['Two', '2:00']] as $row) {
  $entry = $list->add_element('li');
  $entry->add_element('b')->append_text($row[0]);
  $entry->append_text(' ');
  $entry->add_element('i')->append_text($row[1]);
}
$object->log($list->render());
$box = new HtmlElement('DIV');
$box->set_attribute('id', 'a')->set_attribute('class', 'x')->set_attribute('title', 1)->set_attribute('title', 2);
$box->append(new HtmlElement('br'));
$field = new HtmlElement('input');
$field->set_attribute('type', 'text')->set_attribute('value', 'v')->append_text('ignored');
$box->append($field)->append(new HtmlElement('hr'));
$object->log($box->render());
$fragment = new HtmlElement('');
$fragment->add_element('p')->append_text('first');
$fragment->add_element('p')->append_text('second');
$object->log($fragment->render());
$classes = new HtmlElement('div');
$classes->add_class('a')->add_class('b')->add_class('c')->remove_class('a')->add_class('b');
$object->log($classes->render());
$classes->remove_class('b');
$object->log($classes->render());
$object->log($classes->has_class('c'));
$object->log($classes->has_class('b'));
$classes->remove_attribute('class');
$object->log($classes->get_attribute('class') == NULL);
$replaced = new HtmlElement('p');
$replaced->append_text('old')->add_element('b');
$object->log($replaced->set_text('new')->render());
$words = new HtmlElement('div');
$words->add_element('span')->append_text('one');
$words->append(' ')->add_element('b')->append_text('two');
$object->log($words->text_content());
$outer = new HtmlElement('div');
$inner = $outer;
for ($depth = 1; $depth < 10; $depth++) {
  $inner = $inner->add_element('div');
}
$inner->append_text('deep');
$object->log($outer->render());
$count = new HtmlElement('p');
$object->log($count->append(3)->append(' items')->render());
/* Names that every map reserves work as attribute names; a name checked once is read from a cache,
   an invalid one as well as a valid one. */
$meter = new HtmlElement('meter');
$meter->set_attribute('length', 3)->set_attribute('parent', 'p')->set_attribute('is_array', 'x');
$meter->set_attribute('TITLE', 'a')->set_attribute('title', 'b')->set_attribute('bad name', 1)->set_attribute('bad name', 2);
$object->log($meter->render());
$object->log($meter->get_attribute('Length') . '|' . $meter->get_attribute('parent'));
$same = new HtmlElement('B');
$object->log($same->set_attribute('bad name', 3)->render());
