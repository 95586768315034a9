# The local template cache: no widgets, shared with the manager.
# Fingerholder compares templates with the reader layer's own feature code.
add_library(client_dbfinger STATIC ${CMAKE_CURRENT_LIST_DIR}/Dbfinger.cpp
            ${CMAKE_CURRENT_LIST_DIR}/Fingerholder.cpp ${PROJECT_SOURCE_DIR}/fingerprint/sdk/Features.cpp)
target_link_libraries(client_dbfinger PUBLIC Fingrel platform)

# The enrolment screen.
add_library(client_finger STATIC ${CMAKE_CURRENT_LIST_DIR}/_formfingersetup.cpp)
target_link_libraries(client_finger PUBLIC client_dbfinger client_core client_data client_state
                      Fingrel platform Qt6::Widgets)
