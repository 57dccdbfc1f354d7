# Compiler flags that bit-exact results depend on, set once.
#  - the instruction sets of this edition, never -march=native (no AVX-512);
#  - no contraction of a*b+c into FMA and no fast-math, so float results follow
#    the written order of operations;
#  - -frounding-math: float-to-integer conversions use the current mode;
#  - -fno-math-errno: sqrt and friends stay inline instead of calling libm;
#  - loops are never turned into memcpy/memset calls (the library calls no
#    runtime function).
set(VOK_ISA_FLAGS -mavx2 -mfma -mbmi -mbmi2 -mlzcnt -mpopcnt)
set(VOK_FP_FLAGS -ffp-contract=off -fno-fast-math -frounding-math -fno-math-errno)

add_library(vok_sanitize_flags INTERFACE)
if(VOKCC_SANITIZE)
  # Line tables stay; tracking every variable's location through the large
  # inlined kernels would multiply the build time several times over.
  target_compile_options(vok_sanitize_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    $<$<COMPILE_LANGUAGE:CXX,C>:-fno-var-tracking-assignments>)
  target_link_options(vok_sanitize_flags INTERFACE -fsanitize=address,undefined)
endif()

add_library(vok_common_flags INTERFACE)
target_compile_options(vok_common_flags INTERFACE
  ${VOK_ISA_FLAGS} ${VOK_FP_FLAGS}
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wshadow -Wno-unused-parameter>
  $<$<AND:$<BOOL:${VOKCC_WERROR}>,$<COMPILE_LANGUAGE:CXX,C>>:-Werror>)
target_link_libraries(vok_common_flags INTERFACE vok_sanitize_flags)

add_library(vok_library_flags INTERFACE)
target_compile_options(vok_library_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  $<$<COMPILE_LANGUAGE:CXX,C>:-fvisibility=hidden -fvisibility-inlines-hidden
    -fno-tree-loop-distribute-patterns -fstack-protector-strong>)
target_link_libraries(vok_library_flags INTERFACE vok_common_flags)
