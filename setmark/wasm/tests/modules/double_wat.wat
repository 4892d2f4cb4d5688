;; `double` answers its input twice over, growing the memory as needed.
(module
  (import "setmark_env" "wasm_minimal_protocol_write_args_to_buffer" (func $write (param i32)))
  (import "setmark_env" "wasm_minimal_protocol_send_result_to_host" (func $send (param i32 i32)))
  (memory (export "memory") 1)
  (func (export "double") (param $len i32) (result i32) (local $pages i32)
    (local.set $pages
      (i32.shr_u (i32.add (i32.shl (local.get $len) (i32.const 1)) (i32.const 65535)) (i32.const 16)))
    (if (i32.gt_u (local.get $pages) (memory.size))
      (then
        (if (i32.eq (memory.grow (i32.sub (local.get $pages) (memory.size))) (i32.const -1))
          (then (return (i32.const 1))))))
    (call $write (i32.const 0))
    (memory.copy (local.get $len) (i32.const 0) (local.get $len))
    (call $send (i32.const 0) (i32.shl (local.get $len) (i32.const 1)))
    (i32.const 0)))
