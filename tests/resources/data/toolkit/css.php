/* Building rules, rendering them, and reading CSS text back: a round trip gives the same sheet; values
   from data cannot end their declaration or rule; comments go; at-rules are skipped.
expect:
body{color:red;margin:0 auto}
.item:hover{background:url(a.png)}
body{color:red;margin:0 auto}
.item:hover{background:url(a.png)}
1
.title{color:blue  x  y}
red
1
body{margin:0 auto}
body{color:white;margin:1px}
.x{font-size:12px}
p > b{font-weight:bold}
<style>body{color:red;margin:0 auto}
.item:hover{background:url(a.png)}</style>
<div style="color:red;width:20px;height:5px"></div>
color:red;width:20px
body{color:black;margin:0 auto}
.item:hover{background:url(a.png)}
.new{top:0}
*/
$sheet = new StyleManager();
$sheet->set('body', 'color', 'red')->set('body', 'Margin', ' 0 auto ')->set('.item:hover', 'background', 'url(a.png)');
$object->log($sheet->render());
$parsed = $css_parser->parse($sheet->render());
$object->log($parsed->render());
$object->log($object->strings->compare($parsed->render(), $sheet->render()) == 0);
$hostile = new StyleManager();
$hostile->set('.title', 'color', 'blue; } x { y');
$hostile->set('.title', 'bad name', 'red');
$object->log($hostile->render());
$object->log($sheet->rule('body')->get('color'));
$object->log($sheet->rule('body')->get('padding') == NULL);
/* An empty value removes the declaration. */
$scratch = new StyleRule('body');
$object->log($scratch->set('color', 'red')->set('margin', '0 auto')->set('color', '')->render());
/* Comment marks inside a text literal would be taken by preprocessing, so they are built. */
$comment = '/' . '* theme a{b:c} *' . '/';
$rules = ' body { color : white ; } @media (max-width: 10px) { a { b: c } } .x{font-size:12px;} body{margin:1px} p > b {font-weight: bold} broken';
$theme = $css_parser->parse($comment . $rules);
$object->log($theme->render());
$object->log($sheet->style_element()->render());
$box = new HtmlElement('div');
$box->set_attribute('style', 'color:red; width: 10px');
$box->set_style('width', '20px')->set_style('height', '5px');
$object->log($box->render());
$before = 'color: red; ';
$after = ' width:20px;; :x; y:; top';
$declarations = $before . $comment . $after . '/' . '* unclosed';
$object->log($css_parser->parse_declarations($declarations)->render_declarations());
$changes = new StyleManager();
$changes->set('body', 'color', 'black')->set('.new', 'top', 0);
$object->log($sheet->merge($changes)->render());
