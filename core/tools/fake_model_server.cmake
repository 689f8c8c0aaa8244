# The fake OpenAI-compatible model service as a program: the end-to-end tests start it and
# point presets at the address it prints. Its code is the test support's in-process server.
add_executable(fake-model-server ${CMAKE_CURRENT_LIST_DIR}/fake_model_server_main.cpp)
target_link_libraries(fake-model-server PRIVATE tessary_test_support)
