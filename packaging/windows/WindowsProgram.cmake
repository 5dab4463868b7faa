# sabt for Windows: two programs from the same sources.
#  - sabt.exe, of the GUI subsystem: what the Start menu and Explorer start;
#    no console window opens beside the window.
#  - sabt.com, of the console subsystem: what cmd and PowerShell run for
#    "sabt" (".COM" comes before ".EXE" in PATHEXT), so that every command
#    prints to that console, reads a password from it and returns its exit
#    status; "sabt" alone opens the window from there too.
# Both carry the icon (drawn from packaging/sabt.svg at 16 to 256 pixels),
# the version information and the manifest (packaging/windows).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
# The resource compiler is run directly: the project's compile options
# (-Wall and the like) are for the C++ compiler only.
find_program(WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres REQUIRED)

set(windows_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(icon_sizes 16 20 24 32 40 48 64 128)
set(icon_pngs)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_pngs ${icon_dir}/sabt-${size}.png)
endforeach()
set(SABT_ICON ${icon_dir}/sabt.ico)
# The large size stays PNG inside the icon (-r), as Windows expects it.
add_custom_command(OUTPUT ${SABT_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND ${CMAKE_COMMAND} -DRSVG=${RSVG_CONVERT} -DSVG=${PROJECT_SOURCE_DIR}/packaging/sabt.svg
    -DFOLDER=${icon_dir} "-DSIZES=${icon_sizes};256" -P ${windows_dir}/DrawIcons.cmake
  COMMAND ${ICOTOOL} -c -o ${SABT_ICON} ${icon_pngs} -r ${icon_dir}/sabt-256.png
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/sabt.svg ${windows_dir}/DrawIcons.cmake
  VERBATIM)

set(SABT_VERSION_4 "${PROJECT_VERSION}.0")
set(SABT_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/sabt.manifest)
configure_file(${windows_dir}/sabt.manifest ${SABT_MANIFEST} @ONLY)

function(sabt_windows_resources target file description)
  set(SABT_FILE ${file})
  set(SABT_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${file}.rc)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${file}.res.obj)
  configure_file(${windows_dir}/sabt.rc.in ${rc} @ONLY)
  add_custom_command(OUTPUT ${object}
    COMMAND ${WINDRES} -O coff ${rc} ${object}
    DEPENDS ${rc} ${SABT_ICON} ${SABT_MANIFEST}
    VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${object})
endfunction()

set_target_properties(sabt PROPERTIES WIN32_EXECUTABLE TRUE)
set(product "سيستم ثبت نام دانش آموزان در Niro")
sabt_windows_resources(sabt sabt.exe "${product}")

add_executable(sabt_console app/main.cpp)
target_link_libraries(sabt_console PRIVATE sabtgui)
set_target_properties(sabt_console PROPERTIES OUTPUT_NAME sabt SUFFIX .com
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
sabt_windows_resources(sabt_console sabt.com "${product}، خط فرمان")
install(TARGETS sabt_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
