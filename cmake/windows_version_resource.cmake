# windows_version_resource(target FILE_NAME name DESCRIPTION text): gives a
# Windows DLL or program a VERSIONINFO resource, which Explorer's Details
# tab and the elevation prompt show. Product name and version come from
# the project() call, the one place the version number is written.
set(WINDOWS_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/windows_version_resource.rc.in)

function(windows_version_resource target)
  cmake_parse_arguments(VERSION "" "FILE_NAME;DESCRIPTION" "" ${ARGN})
  if(NOT VERSION_FILE_NAME OR NOT VERSION_DESCRIPTION)
    message(FATAL_ERROR "windows_version_resource(${target}): FILE_NAME and DESCRIPTION are needed")
  endif()
  # The four numbers of the binary version: major, minor, patch, tweak.
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," VERSION_NUMBERS)
  get_filename_component(VERSION_INTERNAL_NAME ${VERSION_FILE_NAME} NAME_WE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VERSION_FILE_TYPE VFT_DLL)
  else()
    set(VERSION_FILE_TYPE VFT_APP)
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${WINDOWS_VERSION_RESOURCE_TEMPLATE} ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
