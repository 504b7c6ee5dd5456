# Reading the export lists, for the check scripts that compare them.

# The names of a version script's global list (between "global:" and
# "local:").
function(version_script_names file out)
  file(READ ${file} text)
  string(REGEX REPLACE ".*global:(.*)local:.*" "\\1" text "${text}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${text}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The names of a Debian symbols file's " name@Base version" lines.
function(symbols_file_names file out)
  file(STRINGS ${file} lines REGEX "^ [A-Za-z_][A-Za-z0-9_]*@")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^ ([A-Za-z_][A-Za-z0-9_]*)@.*" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
