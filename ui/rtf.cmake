# The RTF to HTML converter behind the About page: plain C++, so it builds and tests without Qt.
add_library(quorinmet_rtf STATIC ${CMAKE_CURRENT_LIST_DIR}/RtfToHtml.cpp)
target_include_directories(quorinmet_rtf PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quorinmet_rtf PUBLIC quorinmet_core)
