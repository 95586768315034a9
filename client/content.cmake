# Content stores and reading-text copies (file-only: shared with the stand-alone trainer).
add_library(client_stores STATIC
  ${CMAKE_CURRENT_LIST_DIR}/content/Textlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbondokukotowaza.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbondokuhyaku.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbondokuyojijyukugo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbkanahiroi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbmojinarabikae.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/Dbondokureibun.cpp
)
target_link_libraries(client_stores PUBLIC platform Qt6::Core)

# The built-in data items, numbered as the stores ask for them.
set(_content_dir ${CMAKE_SOURCE_DIR}/resources/content)
set(_content_items
  300 kotowaza.txt 301 kotowazaYaku.txt 310 Hyaku.txt 311 HyakuYaku.txt
  320 word3.txt 321 word4.txt 322 word5.txt 323 word6.txt 324 word7.txt
  330 kanahiroi.txt 340 yojijyukugo.txt 341 yojijyukugoYaku.txt)
set(_content_files)
while(_content_items)
  list(POP_FRONT _content_items _item _file)
  set_source_files_properties(${_content_dir}/${_file} PROPERTIES QT_RESOURCE_ALIAS ${_item})
  list(APPEND _content_files ${_content_dir}/${_file})
endwhile()
qt_add_resources(client_stores "content_builtin" PREFIX "/content" BASE ${_content_dir}
  FILES ${_content_files})

# Vertical-writing labels (widgets; shared with the stand-alone trainer).
add_library(client_textlabels STATIC
  ${CMAKE_CURRENT_LIST_DIR}/components/Verticaltext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/components/Ondokulabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/components/Labeltate.cpp
)
target_link_libraries(client_textlabels PUBLIC platform Qt6::Widgets)

# Refreshing the copies from the shared database goes through the data module.
add_library(client_readingcopy STATIC ${CMAKE_CURRENT_LIST_DIR}/content/Readingtextsource.cpp)
target_link_libraries(client_readingcopy PUBLIC client_stores client_data platform Qt6::Core)
