# The page's jQuery and jQuery UI are the Debian copies (libjs-jquery, libjs-jquery-ui), copied into the
# resource folder at configure time so that `--resources resources` finds them beside the page. They are
# not kept in git.
set(TOVI_JQUERY "/usr/share/javascript/jquery/jquery.js" CACHE FILEPATH "jQuery for the page")
set(TOVI_JQUERY_UI "/usr/share/javascript/jquery-ui/jquery-ui.js" CACHE FILEPATH "jQuery UI for the page")
foreach(pair "${TOVI_JQUERY}|jquery.js" "${TOVI_JQUERY_UI}|jquery-ui.js")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  if(EXISTS "${source}")
    configure_file("${source}" "${PROJECT_SOURCE_DIR}/resources/${name}" COPYONLY)
  else()
    message(WARNING "${source} is missing (scripts/setup.sh installs it); the page runs without ${name}")
  endif()
endforeach()
