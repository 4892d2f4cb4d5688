(module (import "env" "clock" (func (result i64))) (memory (export "memory") 1))
