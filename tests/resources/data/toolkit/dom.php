/* A document built from elements and read back from markup: the walk by id, tag and class, and the
   parser's handling of quotes, entities, void and unclosed elements, stray closing tags and comments.
expect:
<ul id="library"><li class="item" data-id="7">&lt;b&gt;x&lt;/b&gt;.mkv<span class="size">1920x1080</span></li><li class="item selected" data-id="8">b.mkv</li></ul>
ul
2
8
1920x1080
1
1
<ul id="library"><li class="item" data-id="7">&lt;b&gt;x&lt;/b&gt;.mkv<span class="size">1920x1080</span></li><li class="item selected" data-id="8">b.mkv</li></ul>
<b>x</b>.mkv1920x1080b.mkv
<p title="a &gt; b" data-x="it&#39;s" hidden="">one<br>two</p>
a > b
<div><p>open<b>bold</b></p></div>tail
<p>a &amp; b &lt; c</p>
a & b < c
<input value="x"><span>after</span>
<p>1 &lt; 2 &gt; 0 &lt;3</p>
*/
$dom = new Dom();
$first = $dom->element('li', ['class' => 'item', 'data-id' => 7], ['<b>x</b>.mkv', $dom->element('span', ['class' => 'size'], '1920x1080')]);
$second = $dom->element('li', ['class' => 'item selected', 'data-id' => 8], 'b.mkv');
$dom->append($dom->element('ul', ['id' => 'library'], [$first, $second]));
$object->log($dom->render());
$object->log($dom->element_by_id('library')->tag);
$object->log($dom->elements_by_class('item')->length);
$object->log($dom->elements_by_class('selected')[0]->get_attribute('data-id'));
$object->log($dom->elements_by_tag('SPAN')[0]->text_content());
$object->log($dom->elements_by_tag('li')->length == 2);
$object->log($dom->element_by_id('missing') == NULL);
/* Rendering and reading back gives the same document. */
$copy = new Dom();
$copy->load_html($dom->render());
$object->log($copy->render());
$object->log($copy->text_content());
$apostrophe = $object->strings->apos();
$quoted = new Dom();
/* A text literal cannot hold a hash sign (the entity comes from the escaper), and one holding a
   semicolon must stand alone, not before ".". */
$opening = '<P title="a &gt; b" DATA-X=';
$quoted->load_html($opening . $apostrophe . 'it' . $html_escape->apostrophe_entity . 's' . $apostrophe . ' hidden>one<br>two</p>');
$object->log($quoted->render());
$object->log($quoted->elements_by_tag('p')[0]->get_attribute('title'));
$broken = new Dom();
$object->log($broken->load_html('<div><p>open<b>bold</i></b></span><!-- note --></div>tail')->render());
$entities = new Dom();
$entities->load_html('<p>a &amp; b &lt; c</p>');
$object->log($entities->render());
$object->log($entities->text_content());
$voids = new Dom();
$object->log($voids->load_html('<input value=x><span>after</span>')->render());
$loose = new Dom();
$object->log($loose->load_html('<p>1 < 2 > 0 <3</p>')->render());
