# MARBEL_FUZZ: a build of the fuzz targets (libFuzzer, clang only), in a build folder of its own
# (build-fuzz, made by scripts/fuzz). Included by the top CMakeLists.txt before the libraries, so
# that every library of that build is instrumented for the fuzzer and the sanitizers.
option(MARBEL_FUZZ "Build the fuzz targets with libFuzzer and the sanitizers (clang only)" OFF)

set(MARBEL_FUZZ_ACTIVO OFF)
if(MARBEL_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(MARBEL_FUZZ_ACTIVO ON)
    # Any sanitizer report stops the run at once: the fuzzer only keeps inputs that crash.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  else()
    message(WARNING "MARBEL_FUZZ needs clang (CXX=clang++-14); the fuzz targets are not built.")
  endif()
endif()
