cmake_minimum_required(VERSION 3.25)
# The targets are built as unity builds: several sources of a target compile
# as one translation unit. Two sources that each define a file-local name
# (in an anonymous namespace, or static) of the same spelling then share it:
# a second definition with the same signature does not compile, but one with
# another signature becomes an overload, and a call in the later source can
# quietly take the earlier source's helper. This check fails when two sources
# of one target declare a file-local name of the same spelling differently,
# so that no such clash can hide in a unity build. The same declaration in
# both (an alias of the same type) is not a clash; the same function defined
# twice does not compile. A using directive at namespace scope fails too: it
# would reach the sources compiled after it.
#   cmake -DLIST=<file> -P scripts/check_unity_names.cmake
# LIST holds one line per source: "<target>|<absolute path>".
# The sources follow the project's layout: namespaces are not indented, an
# anonymous namespace opens with "namespace {" and closes with
# "}  // namespace" on lines of their own, and a declaration at namespace
# scope starts in the first column.

file(STRINGS ${LIST} entries)
set(errors "")
foreach(entry ${entries})
  string(REGEX REPLACE "[|].*" "" target "${entry}")
  if(NOT DEFINED count_${target})
    set(count_${target} 0)
  endif()
  math(EXPR count_${target} "${count_${target}} + 1")
endforeach()
set(targets "")
foreach(entry ${entries})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 source)
  list(APPEND targets ${target})
  file(READ ${source} content)
  # One list element per line: the list separators and brackets of the
  # source are replaced first.
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "[" "(" content "${content}")
  string(REPLACE "]" ")" content "${content}")
  string(REPLACE "\\" "/" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(depth 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace {")
      math(EXPR depth "${depth} + 1")
      continue()
    endif()
    if(depth GREATER 0 AND line MATCHES "^}  // namespace$")
      math(EXPR depth "${depth} - 1")
      continue()
    endif()
    # A using directive at namespace scope reaches every source compiled
    # after this one in its batch (those of the literal operators only add
    # operators nothing else spells).
    if(line MATCHES "^using namespace ([A-Za-z_0-9:]+)" AND count_${target} GREATER 1)
      set(used ${CMAKE_MATCH_1})
      if(NOT used MATCHES "literals$")
        get_filename_component(a ${source} NAME)
        list(APPEND errors "${target}: ${a} has \"using namespace ${used}\" at namespace scope, which reaches the sources compiled after it: move it into the functions, or compile ${a} on its own (SKIP_UNITY_BUILD_INCLUSION)")
      endif()
    endif()
    if(depth EQUAL 0 AND NOT line MATCHES "^static ")
      continue()
    endif()
    set(name "")
    if(line MATCHES "^(struct|class|enum|enum class|union) ([A-Za-z_][A-Za-z_0-9]*)")
      set(name ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z_0-9]*) *=")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(static )?(inline )?(constexpr|const) [^=(]*[ *&]([A-Za-z_][A-Za-z_0-9]*) *(\\([^)]*\\))? *[={]")
      set(name ${CMAKE_MATCH_4})
    elseif(line MATCHES "^[A-Za-z_][A-Za-z_0-9:<>, *&]*[ *&]([A-Za-z_][A-Za-z_0-9]*) *\\(")
      # A function: the name before the first parenthesis, unqualified
      # (a member defined outside its class has "::" before its name).
      set(name ${CMAKE_MATCH_1})
      if(line MATCHES "^(return|if|for|while|switch|TEST|TEST_F|TEST_P|INSTANTIATE_TEST_SUITE_P) ")
        set(name "")
      endif()
    endif()
    if(name)
      string(REGEX REPLACE "[ \t]+" " " line "${line}")
      set(key "${target}__${name}")
      if(NOT DEFINED seen_${key})
        set(seen_${key} ${source})
        set(line_${key} "${line}")
      elseif(NOT seen_${key} STREQUAL source AND NOT line_${key} STREQUAL line)
        get_filename_component(a ${seen_${key}} NAME)
        get_filename_component(b ${source} NAME)
        list(APPEND errors "${target}: \"${name}\" is declared file-locally in ${a} and, differently, in ${b}, which compile together: rename one")
      endif()
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES targets)
list(LENGTH targets target_count)
list(LENGTH entries source_count)
if(errors)
  list(JOIN errors "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${source_count} sources of ${target_count} unity targets: no file-local name defined twice in a target")
