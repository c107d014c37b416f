// Stands in for the library: defines the global the pages look for and notes the order of the files.
window.jQuery = function () {};
window.startUpOrder = ['jquery'];
