# Compiler and linker flags for the checked builds: sanitizers for everything, and the fuzzing build.
#
# Both apply to every target of the tree, not just the test programs: a stray access in the logic
# must be caught wherever the logic runs.

set(ITANARABE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(ITANARABE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ITANARABE_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage instrumentation for the logic too, so the fuzzer sees which branches of the reader and
  # the search an input reaches; only the fuzz target itself links the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link ${ITANARABE_SANITIZER_FLAGS})
  add_link_options(${ITANARABE_SANITIZER_FLAGS})
elseif(ITANARABE_SANITIZE)
  add_compile_options(${ITANARABE_SANITIZER_FLAGS})
  add_link_options(${ITANARABE_SANITIZER_FLAGS})
endif()
