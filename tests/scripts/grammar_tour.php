<? 
/* A tour of every construct the language offers: classes with extends and access flags, properties,
   methods with default parameters, anonymous and async functions, closures, every control statement,
   literals with and without keys, spreads, new, delete, member, index and call chains, and every
   operator and assignment form. It parses, and it runs to completion. */

class Shape {
  public $name = 'shape';
  protected $sides = 0;
  private $secret = 'hidden';
  public $tags = [];

  public function __construct($name, $sides = 3) {
    $this->name = $name;
    $this->sides = $sides;
  }

  public function describe($prefix = 'a', $suffix = '') {
    return $prefix . ' ' . $this->name . ' with ' . $this->sides . ' sides' . $suffix;
  }

  public function get_sides() {
    return $this->sides;
  }

  protected function scale($factor) {
    return $this->sides * $factor;
  }

  private function reveal() {
    return $this->secret;
  }

  public function peek() {
    return $this->reveal();
  }

  public function add_tag($tag) {
    $this->tags[] = $tag;
    return $this;
  }
}

class Square extends Shape {
  public $side_length = 1;

  public function __construct($side_length = 2) {
    $this->name = 'square';
    $this->sides = 4;
    $this->side_length = $side_length;
  }

  public function area() {
    return $this->side_length * $this->side_length;
  }

  public function doubled() {
    return $this->scale(2);
  }

  public function describe($prefix = 'the', $suffix = '!') {
    return $prefix . ' square of side ' . $this->side_length . $suffix;
  }
}

class Counter {
  public $count = 0;
  public $step = 1;

  public function increment() {
    $this->count += $this->step;
    return $this->count;
  }

  public function make_adder($amount) {
    $self = $this;
    return function($value) {
      return $value + $amount;
    };
  }
}

$log = $object->log;

/* Literals and the plain assignment forms. */
$i = 10;
$f = 2.5;
$s = 'hello world';
$t = true;
$u = false;
$n = NULL;
$empty = [];
$list = [1, 2, 3];
$map = ['a' => 1, 'b' => 'two', 'c' => [4, 5]];
$numbered = [0 => 'zero', 1 => 'one'];
$mixed = ['first', 'k' => 'keyed', 3];
$nested = ['outer' => ['inner' => ['deep' => 'value']]];
$object->log($i);
$object->log($f);
$object->log($s);
$object->log($t);
$object->log($u);
$object->log($n);
$object->log($empty);
$object->log($list);
$object->log($map);
$object->log($numbered);
$object->log($mixed);
$object->log($nested);

/* Arithmetic: value lists run left to right; parentheses and division group. */
$sum = 1 + 2;
$difference = 10 - 2 - 3;
$product = 2 + 3 * 4;
$grouped = 2 + (3 * 4);
$quotient = 12 / 2 + 4;
$late_quotient = 4 + 12 / 2;
$remainder = 7 % 3;
$negative = -2 + 2;
$joined = 'a' . 1 . 2.5;
$numeric_texts = '2' + '3';
$object->log($sum);
$object->log($difference);
$object->log($product);
$object->log($grouped);
$object->log($quotient);
$object->log($late_quotient);
$object->log($remainder);
$object->log($negative);
$object->log($joined);
$object->log($numeric_texts);

/* Compound assignments, increments and decrements. */
$acc = 5;
$acc += 3;
$acc -= 1;
$acc *= 2;
$acc /= 7;
$object->log($acc);
$text = 'ab';
$text .= 'cd';
$object->log($text);
$k = 0;
$k++;
$k++;
$k--;
$object->log($k);
$old = $k++;
$object->log($old);
$object->log($k);
$list[] = 4;
$object->log($list);

/* Comparisons and logic. */
$object->log(1 == 1);
$object->log(1 != 2);
$object->log('5' === 5);
$object->log(true !== 1);
$object->log(3 > 2);
$object->log(3 < 2);
$object->log(3 >= 3);
$object->log(2 <= 1);
$object->log(1 == 1 && 2 == 2);
$object->log(1 == 2 || 2 == 2);
$object->log(!$u);
$object->log(!$t);
$both = 1 == 1 && 2 == 3;
$object->log($both);

/* Member, index and call chains. */
$object->log($map['a']);
$object->log($map['c'][1]);
$object->log($nested['outer']['inner']['deep']);
$nested['outer']['inner']['deep'] = 'changed';
$object->log($nested['outer']['inner']['deep']);
$map['d'] = 'added';
$object->log($map->d);
$map->e = 'arrow';
$object->log($map['e']);
$map['c'][0] = 40;
$object->log($map['c']);
delete $map->e;
$object->log($map);

/* Objects, methods, inheritance, access flags. */
$shape = new Shape('triangle');
$object->log($shape->describe());
$object->log($shape->describe('one', '.'));
$object->log($shape->get_sides());
$object->log($shape->peek());
$object->log($shape->secret);
$square = new Square(3);
$object->log($square->describe());
$object->log($square->area());
$object->log($square->doubled());
$object->log($square->get_sides());
$object->log($square->add_tag('red')->add_tag('blue')->tags);
$plain = new Square();
$object->log($plain->area());

/* Anonymous functions, closures and calls with and without arguments. */
$double = function($x) {
  return $x * 2;
};
$object->log($double(21));
$counter_value = 0;
$bump = function() {
  $counter_value++;
  return $counter_value;
};
$bump();
$bump();
$object->log($counter_value);
$make_multiplier = function($factor) {
  return function($x) {
    return $x * $factor;
  };
};
$triple = $make_multiplier(3);
$object->log($triple(5));
$object->log($make_multiplier(4)(5));
$counter = new Counter();
$counter->increment();
$counter->step = 5;
$object->log($counter->increment());
$add_two = $counter->make_adder(2);
$object->log($add_two(40));
$functions = ['double' => $double, 'triple' => $triple];
$object->log($functions['double'](8));
$apply = function($callable, $value) {
  return $callable($value);
};
$object->log($apply($triple, 7));
$compose = function($first, $second) {
  return function($value) {
    return $second($first($value));
  };
};
$six_times = $compose($double, $triple);
$object->log($six_times(2));

/* Recursion. */
$factorial = function($n) {
  if ($n <= 1) {
    return 1;
  }
  return $n * $factorial($n - 1);
};
$object->log($factorial(5));

/* Async functions and await. */
$later = async function() {
  return 'later';
};
$waited = await $later;
$pending = $later();
$async_counter = 0;
$async_bump = async function($times) {
  $index = 0;
  while ($index < $times) {
    $async_counter++;
    $index++;
  }
};
$async_bump(3);

/* Spreads. */
$copy = [...$list];
$copy[] = 5;
$object->log($list);
$object->log($copy);
$merged = {...$map};
$object->log($merged['a']);

/* if / else if / else. */
$grade = 75;
if ($grade >= 90) {
  $letter = 'A';
} else if ($grade >= 70) {
  $letter = 'B';
} else {
  $letter = 'C';
}
$object->log($letter);
if ($grade < 50) {
  $object->log('fail');
}
if ($grade == 75) {
  $object->log('exact');
} else {
  $object->log('inexact');
}
if ($grade > 100) {
} else if ($grade > 80) {
} else {
  $object->log('neither');
}

/* while. */
$w = 0;
$total = 0;
while ($w < 5) {
  $total += $w;
  $w++;
}
$object->log($total);
$object->log($w);

/* The three-clause for. */
$squares = [];
for ($j = 1; $j <= 4; $j++) {
  $squares[] = $j * $j;
}
$object->log($squares);
$object->log($j);
$countdown = '';
for ($m = 3; $m > 0; $m--) {
  $countdown .= $m;
}
$object->log($countdown);

/* Both foreach forms. */
$list_total = 0;
foreach ($list as $item) {
  $list_total += $item;
}
$object->log($list_total);
$object->log($item);
$pairs = '';
foreach ($map as $key => $value) {
  $pairs .= $key . ';';
}
$object->log($pairs);
foreach (['x' => 1, 'y' => 2] as $name => $number) {
  $object->log($name . '=' . $number);
}

/* Return from inside loops. */
$find = function($haystack, $needle) {
  foreach ($haystack as $position => $candidate) {
    if ($candidate == $needle) {
      return $position;
    }
  }
  return -1;
};
$object->log($find(['p', 'q', 'r'], 'q'));
$object->log($find(['p', 'q', 'r'], 'z'));
$first_over = function($limit) {
  $value = 0;
  while ($value < 100) {
    $value += 7;
    if ($value > $limit) {
      return $value;
    }
  }
  return 0;
};
$object->log($first_over(20));

/* Strings with spaces and quotes. */
$spaced = 'two  spaces';
$object->log($spaced);
$quoted = 'say "hi"';
$object->log($quoted);
$object->log('done');
