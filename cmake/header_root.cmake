# Include roots that hold only what a target offers. The front end's
# headers are included by their folder ("dialog/dialog.h", "text/utf8.h",
# "platform/posix_io.h"), so a target whose include directory were
# frontend/ itself would hand every user the whole front end. Instead each
# gets a folder of its own in the build tree with symbolic links to just its
# headers, under the same relative names.
#
#   blockforge_header_root(<target> <PUBLIC|INTERFACE> <base> <path>...)
#
# Each path, relative to the folder base, names a header or a folder of
# headers; users include it by that same relative path.
function(blockforge_header_root target scope base)
  set(root ${CMAKE_BINARY_DIR}/header_roots/${target})
  get_filename_component(base ${base} ABSOLUTE)
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${base}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
