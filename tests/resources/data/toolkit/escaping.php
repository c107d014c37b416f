/* Whatever comes from data shows as text: markup in names, quotes of both kinds in attributes, links
   that would run code, names that are not names, and closing tags inside script and style.
expect:
<span class="title">&lt;img src=x onerror=alert(1)&gt;.mkv</span>
<img src="x" alt="&lt;img onerror=&quot;alert(1)&quot;&gt; it&#39;s" title="a&amp;b &amp;amp;">
<img src=x onerror=alert(1)>.mkv
<a href="">x</a>
<a href="">y</a>
<a href="files/a%20b.mkv">z</a>
<div data-ok="1"></div>
<span>&lt;/span&gt;&lt;script&gt;</span>
<script>var s = "<\/script><b>";</script>
<style>p{color:red}<\/style></style>
<b>bold</b>
&lt;b&gt;bold&lt;/b&gt;
*/
$apostrophe = $object->strings->apos();
$name = '<img src=x onerror=alert(1)>.mkv';
$title = new HtmlElement('span');
$title->set_attribute('class', 'title')->append_text($name);
$object->log($title->render());
$picture = new HtmlElement('img');
$picture->set_attribute('src', 'x')->set_attribute('alt', '<img onerror="alert(1)"> it' . $apostrophe . 's')->set_attribute('title', 'a&b &amp;');
$object->log($picture->render());
/* What a script reads back is what it set, not the escaped form. */
$object->log($title->text_content());
$link = new HtmlElement('a');
$object->log($link->set_attribute('href', 'javascript:alert(1)')->append_text('x')->render());
$other = new HtmlElement('a');
$object->log($other->set_attribute('HREF', '  JavaScript :alert(1)')->append_text('y')->render());
$plain = new HtmlElement('a');
$object->log($plain->set_attribute('href', 'files/a%20b.mkv')->append_text('z')->render());
$named = new HtmlElement('div');
$named->set_attribute('onclick="x"', 'bad')->set_attribute('a b', 'bad')->set_attribute('', 'bad')->set_attribute('data-ok', 1);
$object->log($named->render());
$unknown = new HtmlElement('span><script');
$object->log($unknown->append_text('</span><script>')->render());
$script = new HtmlElement('script');
$object->log($script->append_text('var s = "</script><b>";')->render());
$style = new HtmlElement('style');
$object->log($style->append_text('p{color:red}</style>')->render());
/* Raw markup is for the program's own markup only. */
$trusted = new HtmlElement('');
$object->log($trusted->append_raw('<b>bold</b>')->render());
$object->log($html_escape->text('<b>bold</b>'));
