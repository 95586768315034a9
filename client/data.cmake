# Database drivers and the data module: no widgets (message boxes go through the platform seam).
add_library(client_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Libdatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Libpqclass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sqlite3ex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_datamoduledb.cpp
)
target_link_libraries(client_data PUBLIC platform Qt6::Core PkgConfig::LIBPQ PkgConfig::SQLITE3 client_model)
# CDBMain and CConfig live in the frame's library (defined after this file), and
# CDBMain's layout depends on whether the fingerprint cache exists: compile
# with the same definition the frame uses.
target_link_libraries(client_data PUBLIC
  $<TARGET_NAME_IF_EXISTS:client_core>
  $<TARGET_NAME_IF_EXISTS:client_dbfinger>)
target_compile_definitions(client_data PUBLIC
  $<$<TARGET_EXISTS:client_dbfinger>:SOLVANE_HAVE_DBFINGER>)
