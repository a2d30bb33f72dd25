# The interpreter's sources and warnings, for the program, the web edition and the fuzz
# targets alike. Include it with RGS_ROOT set to the source tree's root.

# The one place the version is written is the root project(): --version, the package and
# its file name all take it from there.
file(STRINGS ${RGS_ROOT}/CMakeLists.txt RGS_PROJECT_LINE REGEX "^project\\(rgs VERSION")
string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" RGS_VERSION "${RGS_PROJECT_LINE}")
add_compile_definitions(RGS_VERSION="${RGS_VERSION}")

# The portable layers, from the bottom: what every host compiles.
set(RGS_PORTABLE_DIRS contract core numeric console control text diagnostics run)

# Bit-exact single precision: no contraction into fused operations, no fast math, and
# warnings for silent float promotion or narrowing.
set(RGS_WARNINGS -Wall -Wextra -Werror -Wshadow -Wdouble-promotion -Wfloat-conversion
    -ffp-contract=off -fno-fast-math)
# The program's own code also warns of every implicit narrowing and change of sign.
set(RGS_PRODUCT_WARNINGS -Wconversion -Wsign-conversion)

# The .cpp files of the given folders under RGS_ROOT, tests left out, into `out`.
function(rgs_sources out)
  set(globs)
  foreach(dir ${ARGN})
    list(APPEND globs ${RGS_ROOT}/${dir}/*.cpp)
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  list(FILTER found EXCLUDE REGEX ".*_test\\.cpp$")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The language server's command reference is rgs-script(7) itself: the page is compiled
# into the program as text, written again whenever the page changes. The file's name
# into `out`.
function(rgs_manual_source out)
  set(page ${RGS_ROOT}/doc/rgs-script.7)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(READ ${page} RGS_MANUAL_TEXT)
  set(generated ${CMAKE_BINARY_DIR}/generated/script_manual.cpp)
  configure_file(${RGS_ROOT}/cmake/script_manual.cpp.in ${generated} @ONLY)
  set(${out} ${generated} PARENT_SCOPE)
endfunction()
