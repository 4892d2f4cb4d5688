// The slices the editor store is made of: each slice builds its fields and actions over the
// store's own set and get, typed to the part of the state it reads and writes.

export type SetState<T> = (partial: Partial<T> | ((state: T) => Partial<T>)) => void;
export type GetState<T> = () => T;

/** A change of the project's own data: the patch, and the project marked unsaved. */
export const projectChange =
  <T extends { isDirty: boolean }>(set: SetState<T>) =>
  (patch: Partial<T>): void =>
    set({ ...patch, isDirty: true });
