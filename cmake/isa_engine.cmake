# blockforge_isa_engine(<target> <source> NAMESPACE <name> FLAGS <flag>...
#                       [WIDE] [VECTOR_ARRAYS])
#
# Declares one file built for extra instruction sets, the one place that
# names it:
# - it joins <target>'s sources; WIDE ones only in 64-bit builds, whose
#   sixteen (or 32) vector registers the wide engines keep their blocks in
#   (a 32-bit build has eight);
# - it is compiled with FLAGS and with BLOCKFORGE_ISA_NAMESPACE=<name>, so
#   the shared headers' inline code gets names of its own in it
#   (isa_namespace.h);
# - its object and namespace join the global property
#   BLOCKFORGE_ISA_ENGINES ("<source name without .cpp>:<name>" rows), the
#   table that scripts/check-isa-isolation checks the objects against.
# VECTOR_ARRAYS: the file keeps arrays of vectors that stand for registers.
#   Under the sanitizers, scope poisoning (ASan's use-after-scope) pins every
#   such array to the stack, and UBSan's null and pointer-overflow checks on
#   every reference into one split the code into thousands of blocks (a file
#   took GCC over a minute and a half, clang over half a minute); those three
#   checks are off for such a file. ASan still checks every load and store of
#   the callers' buffers, UBSan the rest.
function(blockforge_isa_engine target source)
  cmake_parse_arguments(ARG "WIDE;VECTOR_ARRAYS" "NAMESPACE" "FLAGS" ${ARGN})
  if(NOT ARG_NAMESPACE OR NOT ARG_FLAGS OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "blockforge_isa_engine(${source}): needs NAMESPACE and FLAGS, "
      "got '${ARGN}'")
  endif()
  if(ARG_WIDE AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
  endif()
  target_sources(${target} PRIVATE ${source})
  set(options ${ARG_FLAGS})
  if(ARG_VECTOR_ARRAYS AND (BLOCKFORGE_SANITIZE OR BLOCKFORGE_FUZZ))
    list(APPEND options -fno-sanitize-address-use-after-scope -fno-sanitize=null,pointer-overflow)
  endif()
  set_source_files_properties(${source} PROPERTIES
    COMPILE_OPTIONS "${options}"
    COMPILE_DEFINITIONS BLOCKFORGE_ISA_NAMESPACE=${ARG_NAMESPACE})
  get_filename_component(object ${source} NAME_WE)
  set_property(GLOBAL APPEND PROPERTY BLOCKFORGE_ISA_ENGINES ${object}:${ARG_NAMESPACE})
endfunction()
