# The built-in files, picture table, terminal fonts and cursors, compiled into
# kernel_lib from data/files/ by tools/gen_files.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(BRIXY_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH
    "Folder of the Terminus console fonts the terminal fonts are drawn from")

file(GLOB brixy_embedded_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/files/*)
set(brixy_embedded_fonts
    ${BRIXY_CONSOLE_FONTS}/Lat15-Terminus14.psf.gz
    ${BRIXY_CONSOLE_FONTS}/Lat15-Terminus12x6.psf.gz
    ${BRIXY_CONSOLE_FONTS}/Lat15-Terminus22x11.psf.gz
    ${BRIXY_CONSOLE_FONTS}/Uni3-Terminus18x10.psf.gz)
set(brixy_embedded_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(brixy_embedded_source ${brixy_embedded_dir}/embedded_files_data.cpp)

add_custom_command(
  OUTPUT ${brixy_embedded_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${brixy_embedded_dir}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen_files.py
          --files ${PROJECT_SOURCE_DIR}/data/files
          --ids-header ${CMAKE_CURRENT_SOURCE_DIR}/file_ids.h
          --fonts ${BRIXY_CONSOLE_FONTS}
          --out ${brixy_embedded_source}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_files.py
          ${PROJECT_SOURCE_DIR}/tools/gen_terminal_bitmaps.py
          ${CMAKE_CURRENT_SOURCE_DIR}/file_ids.h
          ${brixy_embedded_inputs} ${brixy_embedded_fonts}
  COMMENT "Generating the built-in file table"
  VERBATIM)
add_custom_target(kernel_lib_embedded_files_data DEPENDS ${brixy_embedded_source})

target_sources(kernel_lib PRIVATE ${brixy_embedded_source})
add_dependencies(kernel_lib kernel_lib_embedded_files_data)

# The committed icons must be what tools/gen_icons.py draws.
if(BRIXY_TESTS)
  add_test(NAME embedded_icons_up_to_date
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen_icons.py --check
                   --out ${PROJECT_SOURCE_DIR}/data/files)
endif()
