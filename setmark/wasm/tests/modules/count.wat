;; A plug-in that counts its own runs in its memory: a call that is run again answers more.
(module
  (import "setmark_env" "wasm_minimal_protocol_send_result_to_host" (func $send (param i32 i32)))
  (memory (export "memory") 1)
  (func (export "count") (param i32) (result i32)
    (i32.store (i32.const 0) (i32.add (i32.load (i32.const 0)) (i32.const 1)))
    (i32.store8 (i32.const 4) (i32.add (i32.const 48) (i32.load (i32.const 0))))
    (call $send (i32.const 4) (i32.const 1))
    (i32.const 0))
)
