# Stages www/ + page libraries + generated settings into ${NORVEK_PAGES_DIR}, then packs it.
find_program(NODE_EXECUTABLE node REQUIRED)

set(NORVEK_PAGES_DIR "${CMAKE_BINARY_DIR}/pages")
set(_stamp "${CMAKE_BINARY_DIR}/pages.stamp")
file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
     "${CMAKE_SOURCE_DIR}/www/*")
list(FILTER _page_sources EXCLUDE REGEX "/www/vendor/")
file(GLOB _stage_tools CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/stage-pages/*.js")

add_custom_command(
  OUTPUT "${_stamp}"
  COMMAND "${NODE_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/tools/stage-pages/stage.js"
          --www "${CMAKE_SOURCE_DIR}/www" --out "${NORVEK_PAGES_DIR}"
          --settings "${NORVEK_SETTINGS}"
          --example "${CMAKE_SOURCE_DIR}/config/example-production.json"
          --vendor "${CMAKE_SOURCE_DIR}/tools/stage-pages/vendor-files.json"
          --modules "${CMAKE_SOURCE_DIR}/node_modules"
          --version "${PROJECT_VERSION}" --release-date "${NORVEK_RELEASE_DATE}"
          --stamp "${_stamp}"
  DEPENDS ${_page_sources} "${NORVEK_SETTINGS}" "${CMAKE_SOURCE_DIR}/CMakeLists.txt"
          "${CMAKE_SOURCE_DIR}/config/example-production.json"
          ${_stage_tools}
          "${CMAKE_SOURCE_DIR}/tools/stage-pages/vendor-files.json"
          "${CMAKE_SOURCE_DIR}/package-lock.json"
  COMMENT "Staging pages with settings ${NORVEK_SETTINGS}"
  VERBATIM)
add_custom_target(norvek_pages DEPENDS "${_stamp}")

# norvek_add_asset_table(<target> <folder> <symbol> <stamp-or-empty> [QUALITY q])
# Packs <folder> into an object library exposing `const AssetTableData& <symbol>()`.
function(norvek_add_asset_table target folder symbol depends)
  cmake_parse_arguments(ARG "" "QUALITY" "" ${ARGN})
  if(NOT ARG_QUALITY)
    set(ARG_QUALITY ${NORVEK_BROTLI_QUALITY})
  endif()
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(_deps ${depends})
  if(NOT depends)
    file(GLOB_RECURSE _deps CONFIGURE_DEPENDS "${folder}/*")
  endif()
  add_custom_command(
    OUTPUT "${_out}/assets.bin" "${_out}/asset_index.cpp" "${_out}/asset_blob.S"
    COMMAND asset-pack --in "${folder}" --out "${_out}" --symbol ${symbol}
            --quality ${ARG_QUALITY}
    DEPENDS asset-pack ${_deps}
    COMMENT "Packing ${folder} into ${target} (brotli q${ARG_QUALITY})"
    VERBATIM)
  set_source_files_properties("${_out}/asset_blob.S" PROPERTIES
    OBJECT_DEPENDS "${_out}/assets.bin")
  add_library(${target} STATIC "${_out}/asset_index.cpp" "${_out}/asset_blob.S")
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
endfunction()
