#pragma once
// Layout items driven by a script on a headless window: prints microseconds per "make" and per
// "set_box" with "calculate_layout" among 1000 boxes.
void scriptItemFigures();
