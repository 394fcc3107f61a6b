# The text dictionary, compiled into kernel_lib from data/dictionary/*.tsv.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB brixy_dictionary_tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/dictionary/*.tsv)
set(brixy_dictionary_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(brixy_dictionary_block ${brixy_dictionary_dir}/dictionary_block.cpp)
set(brixy_dictionary_ids ${brixy_dictionary_dir}/dictionary_entry_ids.cpp)

add_custom_command(
  OUTPUT ${brixy_dictionary_block} ${brixy_dictionary_ids}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${brixy_dictionary_dir}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen_dictionary.py
          --out ${brixy_dictionary_block} --ids-out ${brixy_dictionary_ids}
          ${brixy_dictionary_tables}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_dictionary.py ${brixy_dictionary_tables}
  COMMENT "Generating the text dictionary block"
  VERBATIM)
add_custom_target(kernel_lib_dictionary_data DEPENDS ${brixy_dictionary_block} ${brixy_dictionary_ids})

target_sources(kernel_lib PRIVATE ${brixy_dictionary_block})
add_dependencies(kernel_lib kernel_lib_dictionary_data)

# The entry ids serve only the test that checks every id the code names
# (text_ids_test.cpp).
if(TARGET kernel_lib_tests)
  target_sources(kernel_lib_tests PRIVATE ${brixy_dictionary_ids})
  add_dependencies(kernel_lib_tests kernel_lib_dictionary_data)
endif()

# The generator's own checks (layout, overlaps, conflicting texts, encoding).
if(BRIXY_TESTS)
  add_test(NAME gen_dictionary_self_test
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_dictionary.py --self-test)
endif()
