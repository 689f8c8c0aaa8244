# Embeds the built interface (ui/dist, built by `npm run build` before CMake runs) into the
# program: core/tools/embed_assets compresses every file with Brotli into one blob and writes
# the source that includes it with .incbin. Re-run whenever a file of ui/dist changes; with no
# ui/dist a bare start page is embedded so the core still builds.
set(TESSARY_UI_DIST ${PROJECT_SOURCE_DIR}/ui/dist)
set(TESSARY_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)

add_executable(tessary_embed_assets ${PROJECT_SOURCE_DIR}/core/tools/embed_assets.cpp)
target_link_libraries(tessary_embed_assets PRIVATE PkgConfig::DEPS)

file(GLOB_RECURSE tessary_ui_dist_files CONFIGURE_DEPENDS ${TESSARY_UI_DIST}/*)
add_custom_command(
  OUTPUT ${TESSARY_GENERATED_DIR}/embedded_assets.cpp ${TESSARY_GENERATED_DIR}/embedded_assets.bin
  COMMAND tessary_embed_assets ${TESSARY_UI_DIST} ${TESSARY_GENERATED_DIR}
  DEPENDS tessary_embed_assets ${tessary_ui_dist_files}
  COMMENT "Embedding the built interface"
  VERBATIM)
set_source_files_properties(${TESSARY_GENERATED_DIR}/embedded_assets.cpp PROPERTIES
  OBJECT_DEPENDS ${TESSARY_GENERATED_DIR}/embedded_assets.bin)

add_library(tessary_assets STATIC ${TESSARY_GENERATED_DIR}/embedded_assets.cpp)
target_link_libraries(tessary_assets PUBLIC tessary_core)
