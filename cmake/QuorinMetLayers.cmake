# One static library per folder, whose headers only the targets that link it can include.
#
# Every folder gets an include root of its own under the build tree that holds just a link to
# that folder, so "model/QuorinMetDataItem.h" is found only through the include root of
# quorinmet_model: a source that includes a header of a layer its target does not link fails to
# compile instead of quietly growing a dependency.

# quorinmet_include_root(<target> <folder> <scope>): makes <folder>'s headers reachable from
# <target> (and, with PUBLIC or INTERFACE, from whatever links it) as "<folder>/Name.h".
function(quorinmet_include_root target folder scope)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# quorinmet_add_layer(<target> <folder> SOURCES <files...> [PUBLIC <libs...>] [PRIVATE <libs...>])
# PUBLIC: layers whose headers this folder's headers include; PRIVATE: layers only its sources use.
function(quorinmet_add_layer target folder)
  cmake_parse_arguments(LAYER "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${target} STATIC ${LAYER_SOURCES})
  quorinmet_include_root(${target} ${folder} PUBLIC)
  target_link_libraries(${target} PUBLIC ${LAYER_PUBLIC} PRIVATE ${LAYER_PRIVATE})
  # The layers below the front ends hold no Qt classes.
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
