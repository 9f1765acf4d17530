# Most of the shell's files read nlohmann/json through the service and host headers: parsing it
# and compiling what each file uses of it takes longer than most files' own code. Compiled in
# batches of a few files each, a library does that work once a batch instead of once a file.
option(WINDHOVER_UNITY_BUILD "Compile the shell's libraries in batches of files" ON)

# windhover_batched(<files a batch> <targets>...)
function(windhover_batched size)
  if(WINDHOVER_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  endif()
endfunction()
